// The in-place field splitter of the text protocols. Pure code.
#ifndef FRAGSCOPE_SPLIT_FIELD_H
#define FRAGSCOPE_SPLIT_FIELD_H

// Returns the field at *cursor and moves the cursor past the next delimiter, which it
// overwrites with a zero byte. At the end of the text the cursor becomes null; a null
// cursor, or one on the terminator, returns null and stays as it is.
char* splitField(char** cursor, char delimiter);

#endif
