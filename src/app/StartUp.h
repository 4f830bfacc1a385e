#pragma once

/// The whole life of the program: command line, single-instance guard, settings, store, main window,
/// message loop. Returns the process exit code.
int RunQuillmark(int argc, char** argv);
