// The plug-in's version, in one place: the version resource, the panel's and the about
// box's title and the release's file name (scripts/package.sh) all take it from here.
// The text is the numbers' major and minor part.
#ifndef FRAGSCOPE_VERSION_H
#define FRAGSCOPE_VERSION_H

#define FRAGSCOPE_VERSION_MAJOR 1
#define FRAGSCOPE_VERSION_MINOR 0
#define FRAGSCOPE_VERSION_PATCH 0
#define FRAGSCOPE_VERSION_BUILD 1
#define FRAGSCOPE_VERSION_TEXT "1.0"

#endif
