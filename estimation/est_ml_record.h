// The saved record of a likelihood fit: the context's fields and the classification counts, field by field in one byte layout.
#pragma once

struct MlClasses;
struct MlContext;

// The bytes of the record; the estimator's extension follows them in the
// saved object. The record holds every field of the context but its model,
// sample variables and extension (whose pointer keeps its place as four
// zero bytes), with the classification counts of logit and probit after
// y_sum0. Its size is the layout's, whatever the compiler makes of the
// context in memory.
inline constexpr int ML_RECORD_SIZE = 204;

// Writes the record of ctx, with the counts of classes (zero when null),
// into out (ML_RECORD_SIZE bytes).
void ml_record_put(const MlContext& ctx, const MlClasses* classes, unsigned char* out);
// Reads the record at in into ctx (its model, sample variables and
// extension cleared) and, when not null, into classes.
void ml_record_get(const unsigned char* in, MlContext* ctx, MlClasses* classes);

// Saves the record followed by ext_len bytes of ext as the object name of
// the current results, value word ctx.k. 0 or 950.
int ml_record_save(const char* name, const MlContext& ctx, const MlClasses* classes, const void* ext,
                   int ext_len);
// Reads the object name back: the record as ml_record_get does, then ext_len
// bytes of the extension into ext (zeros past the object's end). False when
// there is no such object or it is shorter than the record.
bool ml_record_load(const char* name, MlContext* ctx, MlClasses* classes, void* ext, int ext_len);
