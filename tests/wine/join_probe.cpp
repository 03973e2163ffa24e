// A stand-in for a game executable: records the command line it was given and the
// folder it was started in to "join_record.txt" beside itself, then exits.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main() {
    char folder[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return 1;
    char* lastBackslash = strrchr(folder, '\\');
    if (lastBackslash == NULL) return 1;
    lastBackslash[1] = '\0';

    char workingFolder[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof workingFolder, workingFolder) == 0) return 1;

    // Written under another name and moved into place, so a reader sees the whole record.
    char partial[MAX_PATH + 32];
    char record[MAX_PATH + 32];
    snprintf(partial, sizeof partial, "%sjoin_record.partial", folder);
    snprintf(record, sizeof record, "%sjoin_record.txt", folder);
    FILE* file = fopen(partial, "wb");
    if (file == NULL) return 1;
    fprintf(file, "%s\n%s\n", GetCommandLineA(), workingFolder);
    fclose(file);
    return MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
