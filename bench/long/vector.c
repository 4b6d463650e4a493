/* bench/long/vector.c: the vector arithmetic of compiled/vector.pasm in C:
 * floats, the dot products summed in double as the program's MUL_V does;
 * ROUNDS comes from bench/long.py. */
#include <stdio.h>

static float dot(const float* a, const float* b) {
    double s = (double)a[0] * b[0] + (double)a[1] * b[1];
    s += (double)a[2] * b[2];
    return (float)s;
}

int main(void) {
    float p[3] = {0, 0, 0}, v[3] = {3, 5, 7}, w[3] = {1, -2, 3}, back[3] = {300, 500, 700};
    float acc = 0, resets = 0;
    for (float i = 0; i < ROUNDS; i += 1) {
        float q[3], r[3], u[3];
        for (int k = 0; k < 3; k++) p[k] = p[k] + v[k];
        const float t = dot(p, w);
        for (int k = 0; k < 3; k++) q[k] = t * v[k];
        for (int k = 0; k < 3; k++) r[k] = q[k] - p[k];
        for (int k = 0; k < 3; k++) u[k] = 0.5f * r[k];
        acc = acc + dot(u, w);
        if (acc >= 100000) acc = acc - 99991;
        if (t >= 2000) {
            for (int k = 0; k < 3; k++) p[k] = p[k] - back[k];
            resets = resets + 1;
        }
    }
    printf("vector acc %g resets %g p %g %g %g\n", acc, resets, p[0], p[1], p[2]);
    return 0;
}
