// The command handlers of the models subsystem, for the command table.
#pragma once

int cmd_logit(int is_logit);
int cmd__kalman1(int mode);
int cmd__geerc(int mode);
int cmd__geeuc(int mode);
int cmd_factor(int mode);
int cmd_rotate(int mode);
int cmd_score(int mode);
int cmd__geebt(int mode);
int cmd__qreg(int mode);
int cmd__xtrenorm(int mode);
int cmd_tobit(int is_tobit);
int cmd_ologit(int is_ologit);
int cmd_mlogit(int mode);
int cmd_clogit(int mode);
int cmd_cox(int mode);
