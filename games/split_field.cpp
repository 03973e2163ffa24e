/*
 * Cuts a text in place, field by field, writing a zero byte over each delimiter it meets.
 */
#include "games/split_field.h"

#include <stddef.h>

char* splitField(char** cursor, char delimiter) {
    if (cursor == NULL || *cursor == NULL || **cursor == '\0') return NULL;
    char* field = *cursor;
    char* p = field;
    while (*p != '\0' && *p != delimiter) p++;
    // "a,b" yields "a", then "b" with the cursor set to null.
    if (*p == delimiter) {
        *p = '\0';
        *cursor = p + 1;
    } else {
        *cursor = NULL;
    }
    return field;
}
