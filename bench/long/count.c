/* bench/long/count.c: the counting loop of compiled/floatloop.pasm in C, in
 * single precision as the program has it; ROUNDS comes from bench/long.py. */
#include <stdio.h>

int main(void) {
    float k = 0, acc = 0, wraps = 0;
    for (float i = 0; i < ROUNDS; i += 1) {
        k = k + 7;
        if (k >= 100) k = k - 100;
        acc = acc + k * 0.5f;
        if (acc >= 10000) {
            acc = acc - 9973;
            wraps = wraps + 1;
        }
    }
    printf("floatloop acc %g wraps %g\n", acc, wraps);
    return 0;
}
