// SPDX-License-Identifier: MIT
// Clang's thread-safety analysis: who holds which lock, checked at compile time
// (-Wthread-safety). Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define TRACKSOUND_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TRACKSOUND_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TRACKSOUND_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TRACKSOUND_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TRACKSOUND_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TRACKSOUND_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TRACKSOUND_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TRACKSOUND_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) TRACKSOUND_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TRACKSOUND_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TRACKSOUND_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) TRACKSOUND_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TRACKSOUND_THREAD_ANNOTATION(lock_returned(x))
// Only where a lock is held across functions the analysis cannot follow (fork's handlers).
#define NO_THREAD_SAFETY_ANALYSIS TRACKSOUND_THREAD_ANNOTATION(no_thread_safety_analysis)
