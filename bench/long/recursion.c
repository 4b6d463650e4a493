/* bench/long/recursion.c: the recursion of compiled/recursion.pasm in C;
 * ROUNDS and DEPTH come from bench/long.py. */
#include <stdio.h>

static float fib(float n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}

int main(void) {
    float sum = 0;
    for (float r = 0; r < ROUNDS; r += 1) sum = sum + fib(DEPTH);
    printf("recursion sum %g\n", sum);
    return 0;
}
