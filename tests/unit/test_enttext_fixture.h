// tests/unit/test_enttext_fixture.h: the entity text tests' fixture, which
// loads the shared entity text program into the test process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/enttext_program.h"
#include "support/inprocess.h"

class EntText : public ::testing::Test {
  protected:
    void SetUp() override { LoadInProcess(EntTextProgram()); }
    PR_Word* World() { return ED_Fields(EDICT_NUM(0)); }
};
