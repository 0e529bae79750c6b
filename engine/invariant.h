// Invariant checks: on in the sanitizer build, compiled away in the others.
#pragma once

// ORVEX_INVARIANT(cond) states a fact that the engine's own code keeps true
// (committed variables exist, the heap objects lie end to end, a stack stays
// within its array), never a check of outside input. The sanitizer build
// evaluates it and stops the program with the condition, file and line when
// it is false; other builds do not evaluate it, so it may sit in hot loops
// and must have no side effects.
#ifdef ORVEX_CHECK_INVARIANTS
[[noreturn]] void orvex_invariant_failed(const char* cond, const char* file, int line);
#define ORVEX_INVARIANT(cond) \
    ((cond) ? static_cast<void>(0) : orvex_invariant_failed(#cond, __FILE__, __LINE__))
#else
#define ORVEX_INVARIANT(cond) static_cast<void>(sizeof(!(cond)))
#endif
