/* bench/long/chain.c: the entity walk of chain.pasm in C: RECORDS records
 * linked through their next field, PASSES walks along the chain; RECORDS
 * and PASSES come from bench/long.py. */
#include <stdio.h>
#include <stdlib.h>

struct record {
    float value;
    struct record* next;
};

int main(void) {
    struct record* records = calloc(RECORDS, sizeof *records);
    struct record* head = NULL;
    for (int i = 0; i < RECORDS; i++) {
        records[i].value = (float)(i % 7);
        records[i].next = head;
        head = &records[i];
    }
    float acc = 0, laps = 0;
    for (float pass = 0; pass < PASSES; pass += 1) {
        for (struct record* e = head; e; e = e->next) {
            acc = acc + e->value;
            if (acc >= 100000) {
                acc = acc - 99991;
                laps = laps + 1;
            }
            e->value = e->value + 1;
            if (e->value >= 50) e->value = e->value - 50;
        }
    }
    printf("chain acc %g laps %g\n", acc, laps);
    free(records);
    return 0;
}
