/* bench/long/strings.c: the text work of compiled/strings.pasm in C: a float
 * written with "%g", joined between "x" and "yz", its length, the text
 * between the first and the last two characters read back with atof;
 * ROUNDS comes from bench/long.py. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
    float k = 0, acc = 0;
    for (float i = 0; i < ROUNDS; i += 1) {
        char s[32], joined[64], u[64];
        k = k + 37;
        if (k >= 1000) k = k - 1000;
        snprintf(s, sizeof s, "%g", (double)k);
        size_t m = strlen(s);
        joined[0] = 'x';
        memcpy(joined + 1, s, m);
        memcpy(joined + 1 + m, "yz", 3);
        const float n = (float)strlen(joined);
        const size_t count = (size_t)(n - 3);
        memcpy(u, joined + 1, count);
        u[count] = '\0';
        const float v = (float)atof(u);
        acc = acc + n + v;
        if (acc >= 1000000) acc = acc - 999983;
    }
    printf("strings acc %g k %g\n", (double)acc, (double)k);
    return 0;
}
