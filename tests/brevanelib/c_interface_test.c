/* Compiled as C against the exported header and linked with the packed
 * archive, as a C caller would use the library. Nothing answers at the
 * default address in the test sandbox; on a plain machine whatever answers
 * there still yields a complete record. */
#include "brevanelib.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int check(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "FAIL: %s\n", what);
    }
    return condition ? 0 : 1;
}

int main(void) {
    int failures = 0;
    char *status = trayIconStatus();
    char *id = clientID();

    failures += check(status != NULL, "trayIconStatus returned a block");
    failures += check(id != NULL, "clientID returned a block");
    if (status != NULL) {
        size_t length = strlen(status);
        failures += check(strncmp(status, "{\"error\":\"", 10) == 0, "record starts with error");
        failures += check(length > 0 && status[length - 1] == '}', "record is one object");
        failures += check(strstr(status, ",\"allowSharingDiagnostics\":") != NULL,
                          "record holds the last member");
    }
    /* Each call hands out a block of its own. */
    char *second = trayIconStatus();
    failures += check(second != NULL && second != status, "second call has its own block");

    free(status);
    free(second);
    free(id);
    return failures == 0 ? 0 : 1;
}
