// The running test's "Suite.Name" as a folder name: parameterised names carry '/', which
// would make nested folders, and no separator or drive colon may reach a path.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline std::string SanitizedTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return name;
}
