// The settings store: the setting values that no other record owns.
#include "engine/settings.h"

Settings g_set;
