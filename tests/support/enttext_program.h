// tests/support/enttext_program.h: the program that entity texts are read
// against, shared by the entity text tests and the entity text fuzz target.
#pragma once

#include <cstdint>

#include "support/progwriter.h"

// Field references of the entity text program.
enum : uint16_t {
    F_CLASSNAME = 0,  // string
    F_HEALTH = 1,     // float
    F_ANGLES = 2,     // vector, words 2..4 (angles_x/_y/_z name them too)
    F_LIGHT_LEV = 5,  // float
    F_OWNER = 6,      // entity
    F_GOAL = 7,       // field
    F_THINK = 8,      // function
    F_ORIGIN = 9,     // vector, words 9..11
    F_ANGLE = 12,     // float named "angle", to show it is reached only by "angle "
    F_PTR = 13,       // pointer
    F_ODD = 14,       // type 9
    FIELD_WORDS = 15,
};

// Global words of the entity text program.
enum : uint16_t {
    G_SAVEFLOAT = 42,  // saved float
    G_SAVESTR = 43,    // saved string
    G_SAVEENT = 44,    // saved entity
    G_SAVEVEC = 45,    // saved vector, words 45..47 (not written)
    G_SAVEFLD = 48,    // saved field (not written)
    G_SAVEFNC = 49,    // saved function (not written)
    G_PLAIN = 50,      // float without the save flag
    G_VEC = 51,        // vector, 51..53
    G_FNC = 54,        // function
    G_FLD = 55,        // field
    G_UNDERSCORE = 56, // float named "_under"
};

// A program a compiler could write, with fields and globals of every type:
// function 1 is main, function 2 monster, each a bare return.
ProgramWriter EntTextProgram();
