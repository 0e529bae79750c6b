// The command handlers of the statistics subsystem, for the command table.
#pragma once

int cmd_anova(int mode);
int cmd_anovadef(int mode);
int cmd_fft(int mode);
int cmd_inspect(int mode);
int cmd_tabdisp(int mode);
int cmd_regress(int mode);
int cmd_tabulate(int mode);   // 0 tabulate, 1 oneway
int cmd_summarize(int mode);
int cmd__pctile(int mode);
int cmd_correlate(int mode);
