// The texts of a game launch, checked and built without Windows headers. Pure code.
#ifndef FRAGSCOPE_JOIN_TEXT_H
#define FRAGSCOPE_JOIN_TEXT_H

#include <stddef.h>

enum { CONNECT_TEXT_SIZE = 256, WORKING_FOLDER_SIZE = 256, LAUNCH_LINE_SIZE = 600, PROGRAM_PATH_SIZE = 260 };

// The server text comes from the web page and ends up on a process command line, so
// only a plain host name or dotted address may pass: letters, digits, '.', '-' and '_'
// (which names in local networks carry, and which the name lookup accepts).
int isJoinableHost(const char* host);

// A port text of 1 to 5 digits and nothing else.
int isJoinablePort(const char* port);

// Fills connectFormat (two "%s": host, then port) into dst. Answers 0, with dst empty,
// when the format is missing, is not exactly two "%s" with no other conversion, or the
// result does not fit.
int buildConnectText(char* dst, size_t size, const char* connectFormat, const char* host, const char* port);

// The executable's folder with its trailing backslash, from a path of at most 255
// characters. Answers 0 when the path has no backslash (a bare file name).
int workingFolderOf(char* dst, size_t size, const char* exePath);

// Builds: "exePath" connectText commandLine, the path in double quotes so that its
// spaces can never split it into another program and arguments. Both spaces are always
// there. Answers 0, with dst empty, when the line does not fit or the path holds a
// double quote (which no file name can contain).
int buildLaunchLine(char* dst, size_t size, const char* exePath, const char* connectText, const char* commandLine);

// Adds ".exe" to a path whose file name has no extension, as the system did for a path
// given only on the command line. Answers 1 when added; 0, path unchanged, when the name
// has an extension, is empty, or the result would not fit.
int appendExeSuffix(char* path, size_t size);

#endif
