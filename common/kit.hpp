// What every program of the kit writes its files with, and how a failure
// ends it.
#pragma once

#include <cstdlib>

// How a failure ends the program; a fuzzing driver, which runs input after
// input in one process, goes on to its next input instead.
#ifndef KIT_EXIT
#define KIT_EXIT std::exit
#endif

namespace kit {

#ifdef _WIN32
inline constexpr bool windows = true;
#else
inline constexpr bool windows = false;
#endif

// The outputs are text files of the platform's, whose line end is CR LF on
// Windows. Each is written in binary, line ends and all, so that what each
// write did is the system's own answer.
#ifdef _WIN32
inline constexpr char eol[] = "\r\n";
#else
inline constexpr char eol[] = "\n";
#endif

} // namespace kit

// Where --help says a program's manual page is: man's, or on Windows, which
// has no man, the page as text where the kit's zip puts it.
#ifdef _WIN32
#define KIT_MANUAL(program) "share\\doc\\dovak-kit\\" program ".txt in the kit's folder"
#else
#define KIT_MANUAL(program) program "(1)"
#endif
