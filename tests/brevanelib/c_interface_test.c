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
    /* Each call hands over a block of its own: writing over one leaves
     * another as it was. Each is freed; in the sanitizer build free() fails
     * on what did not come from malloc(). */
    char *second = trayIconStatus();
    failures += check(second != NULL, "second call returned a block");
    if (status != NULL && second != NULL) {
        size_t size = strlen(second) + 1;
        char *kept = malloc(size);
        if (kept != NULL) {
            memcpy(kept, second, size);
            memset(status, 'x', strlen(status));
            failures += check(strcmp(second, kept) == 0,
                              "writing over one block leaves the other as it was");
            free(kept);
        }
    }

    free(status);
    free(second);
    free(id);
    return failures == 0 ? 0 : 1;
}
