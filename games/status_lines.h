// The lines of a Quake 3 or Kingpin status reply, cut in place. Pure code.
#ifndef FRAGSCOPE_STATUS_LINES_H
#define FRAGSCOPE_STATUS_LINES_H

// The two parts after the status line, each pointing into the reply.
struct StatusLines {
    char* info;     // the info string without its opening backslash, ended at its line feed
    char* players;  // the player lines: the cursor for nextPlayerLine
};

// One player line cut at its first two blanks. A line with fewer blanks leaves the later
// parts empty (pointing at the line's end).
struct PlayerLine {
    char* score;
    char* ping;
    char* name;  // the rest of the line, blanks and double quotes included
};

// Finds the info string and the player lines of a status reply held as a terminated
// text. Answers 0, with text and lines untouched, when text does not contain word or has
// no line feed after the info string; otherwise ends the info string with a zero byte,
// fills lines and answers 1.
int splitStatusReply(char* text, const char* word, StatusLines* lines);

// Takes the next player line at *cursor, passing over empty lines, and cuts it into its
// parts. The last line needs no line feed. Answers 0 when no line is left.
int nextPlayerLine(char** cursor, PlayerLine* line);

#endif
