// SPDX-License-Identifier: MIT
// What the process inherits that the demo must not take as it comes: closed standard
// descriptors and the windowing library's hold on the termination signals.
#pragma once

// Opens /dev/null on each of descriptors 0-2 that is closed, so that nothing opened later (the
// X connection above all) takes its place and receives what is printed. Call before anything
// opens a file; exits 1 when /dev/null cannot be opened.
void reopenStandardDescriptors();

// Makes SIGINT and SIGTERM end the process as they end any program, where the windowing
// library would otherwise turn them into a close request, which the demo ignores. A signal the
// process was started with ignored stays ignored. Call before the windowing library starts.
void keepTerminationSignalsFatal();

// Has those signals run `cleanup` (async-signal-safe; null for nothing) before they end the
// process: what must not outlive it, such as a child process or an unfinished file.
void setTerminationCleanup(void (*cleanup)());
