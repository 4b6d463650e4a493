// tests/support/case_names.h: names the cases of a table-driven test by their own
// name field, so that CTest and --gtest_filter both know a case as Suite.Test/name.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The last argument of INSTANTIATE_TEST_SUITE_P over records with a [name]:
// each case is called by it rather than by its position in the table.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};
