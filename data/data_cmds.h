// The command handlers of the data subsystem, for the command table.
#pragma once

int cmd_append(int mode);
int cmd__byobs(int mode);
int cmd_assert(int mode);
int cmd_char(int mode);
int cmd_compress(int mode);
int cmd_count(int mode);
int cmd_decode(int mode);
int cmd_describe(int mode);
int cmd_drop(int mode);   // 0 drop, 1 keep
int cmd_encode(int mode);
int cmd_expand(int mode);
int cmd_format(int mode);
int cmd_generate(int mode);
int cmd_infile(int mode);
int cmd_infix(int mode);
int cmd_input(int mode);
int cmd_insheet(int mode);
int cmd_label(int mode);
int cmd_list(int mode);
int cmd_merge(int mode);
int cmd_move(int mode);
int cmd_order(int mode);
int cmd_outfile(int mode);
int cmd_outsheet(int mode);
int cmd_post(int mode);
int cmd_preserve(int mode);
int cmd_postclose(int mode);
int cmd_postfile(int mode);
int cmd_rename(int mode);
int cmd_replace(int mode);
int cmd_restore(int mode);   // 0 typed; else the bits of dat_restore
int cmd_save(int mode);
int cmd_sort(int mode);
int cmd_tsrevar(int mode);
int cmd_use(int mode);
