// Command handlers of the matrix language.
#pragma once

int cmd_matrix(int mode);
