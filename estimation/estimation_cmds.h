// Command handlers of the estimation subsystem.
#pragma once

// Gives every handler the same signature, so they can be called alike: a mode in, a return code
// out.
int cmd_estimates(int mode);
int cmd_constraint(int mode);
int cmd__rmcoll(int mode);
int cmd_test(int mode);
int cmd_mleval(int mode);
int cmd_mlsum(int mode);
int cmd_mlvecsum(int mode);
int cmd_mlmatsum(int mode);
int cmd__predict(int mode);
int cmd__robust(int mode);
int cmd__svy(int mode);
int cmd__huber(int mode);
