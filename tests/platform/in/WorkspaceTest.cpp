// The interpreter's workspaces: copies on assignment, order, clearing, and the walk of the
// global workspace.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <in/Workspace.hpp>
#include <qx/qxArray.hpp>

namespace {

// Exercises the interpreter's workspaces, named stores of arrays, through their C-style functions.
// This helper walks the global workspace from first to last and returns the names in order, so
// tests can compare order and content at once. The global workspace is shared by all tests and is
// emptied before and after each one, while other workspaces are created per test and owned by
// inUniqueWorkspace.
std::vector<std::string> walkGlobals() {
    std::vector<std::string> names;
    const char* name = nullptr;
    const qxArray* value = nullptr;
    // Passing true starts a walk and false continues it. When there is no further variable the
    // call returns false and must also reset both pointers to null, as checked after the loop.
    for (bool more = inGetSeqVarPtrsFromGlobalWS(true, &name, &value); more;
         more = inGetSeqVarPtrsFromGlobalWS(false, &name, &value)) {
        EXPECT_NE(value, nullptr);
        names.emplace_back(name);
    }
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(value, nullptr);
    return names;
}

// The array is freed on return, so this helper relies on the workspace storing a copy.
void assignNumber(inWorkspace* ws, const char* name, double v) {
    const matrix::unique_array value(qxCreateDoubleScalar(v));
    inAssignInDesiredWS(ws, name, value.get());
}

class Workspaces : public ::testing::Test {
protected:
    void SetUp() override { clearGlobals(); }
    void TearDown() override { clearGlobals(); }
    // The general clear keeps "zvDB" in the global workspace, so that variable has to be cleared
    // by name or it would leak into the next test.
    static void clearGlobals() {
        inClearArraysInDesiredWS(inGetGlobalWorkSpacePointer());
        inClearVariableInDesiredWS(inGetGlobalWorkSpacePointer(), "zvDB");
    }
};

TEST_F(Workspaces, AssignmentStoresACopyAndKeepsTheFirstPlace) {
    const inUniqueWorkspace ws(inCreateWorkspace());
    matrix::unique_array value(qxCreateDoubleScalar(1));
    inAssignInDesiredWS(ws.get(), "a", value.get());
    assignNumber(ws.get(), "b", 2);
    // Changes the caller's array after the assignment; the stored value must still be 1.
    qxGetPr(value.get())[0] = 5;
    EXPECT_EQ(qxGetScalar(inGetValueFromWorkspace(ws.get(), "a")), 1.0) << "a copy";
    value.reset();
    assignNumber(ws.get(), "a", 3);
    EXPECT_EQ(qxGetScalar(inGetValueFromWorkspace(ws.get(), "a")), 3.0);
    // The second assignment to "a" replaced its value, so there are two variables and not three.
    EXPECT_EQ(inGetNumberOfVariables(ws.get()), 2U);
    EXPECT_EQ(inGetValueFromWorkspace(ws.get(), "c"), nullptr);
    EXPECT_EQ(inGetValueFromWorkspace(nullptr, "a"), nullptr);
    EXPECT_EQ(inGetValueFromWorkspace(ws.get(), nullptr), nullptr);

    inGetGlobalWorkSpacePointer();
    assignNumber(inGetGlobalWorkSpacePointer(), "x", 1);
    assignNumber(inGetGlobalWorkSpacePointer(), "y", 2);
    // Replaces the value of "x" without moving it behind "y": the walk gives x, y.
    assignNumber(inGetGlobalWorkSpacePointer(), "x", 3);
    EXPECT_EQ(walkGlobals(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(Workspaces, AssignmentWithoutWorkspaceNameOrValueIsAnInternalError) {
    const inUniqueWorkspace ws(inCreateWorkspace());
    const matrix::unique_array value(qxCreateDoubleScalar(1));
    using foundation::core::except::InternalError;
    EXPECT_THROW(inAssignInDesiredWS(nullptr, "a", value.get()), InternalError);
    EXPECT_THROW(inAssignInDesiredWS(ws.get(), nullptr, value.get()), InternalError);
    EXPECT_THROW(inAssignInDesiredWS(ws.get(), "", value.get()), InternalError);
    EXPECT_THROW(inAssignInDesiredWS(ws.get(), "a", nullptr), InternalError);
    // None of the refused assignments may leave a variable behind.
    EXPECT_EQ(inGetNumberOfVariables(ws.get()), 0U);
}

TEST_F(Workspaces, ClearingDestroysTheValuesButTheGlobalOneKeepsTheDebuggersGlobal) {
    // Relies on SetUp having emptied the global workspace, so that the count matches again once
    // that workspace is empty at the end.
    const std::int64_t live = qxLiveArrayCount();
    {
        const inUniqueWorkspace ws(inCreateWorkspace());
        // In an ordinary workspace this name gets no special treatment and is cleared like "a".
        assignNumber(ws.get(), "zvDB", 1);
        assignNumber(ws.get(), "a", 1);
        inClearArraysInDesiredWS(ws.get());
        EXPECT_EQ(inGetNumberOfVariables(ws.get()), 0U) << "only the global workspace keeps it";
        // Left in place on purpose, so that destroying the workspace has a value to free.
        assignNumber(ws.get(), "left", 1);
    }
    EXPECT_EQ(qxLiveArrayCount(), live) << "a destroyed workspace destroys its values";

    inWorkspace* global = inGetGlobalWorkSpacePointer();
    assignNumber(global, "a", 1);
    assignNumber(global, "zvDB", 2);
    assignNumber(global, "b", 3);
    inClearArraysInDesiredWS(global);
    EXPECT_EQ(walkGlobals(), (std::vector<std::string>{"zvDB"}));
    EXPECT_EQ(qxGetScalar(inGetValueFromWorkspace(global, "zvDB")), 2.0);
    inClearVariableInDesiredWS(global, "zvDB");
    // Clearing a name that is not there does nothing.
    inClearVariableInDesiredWS(global, "none");
    EXPECT_EQ(inGetNumberOfVariables(global), 0U);
    EXPECT_EQ(qxLiveArrayCount(), live);
    inDestroyWorkspace(global); // the global workspace is never destroyed
    // A null workspace is accepted here, whereas assigning to one raises an error.
    inClearArraysInDesiredWS(nullptr);
    EXPECT_EQ(inGetNumberOfVariables(inGetGlobalWorkSpacePointer()), 0U);
}

TEST_F(Workspaces, AChangeEndsAWalkBegunBeforeIt) {
    inWorkspace* global = inGetGlobalWorkSpacePointer();
    assignNumber(global, "a", 1);
    assignNumber(global, "b", 2);
    const char* name = nullptr;
    // The value pointer may be null when only the names are wanted.
    ASSERT_TRUE(inGetSeqVarPtrsFromGlobalWS(true, &name, nullptr));
    EXPECT_STREQ(name, "a");
    // Assigning between two steps ends the walk: the next step returns false and a null name,
    // although "b" had not been visited yet.
    assignNumber(global, "c", 3);
    EXPECT_FALSE(inGetSeqVarPtrsFromGlobalWS(false, &name, nullptr));
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(walkGlobals(), (std::vector<std::string>{"a", "b", "c"})) << "a new walk sees all";
}

} // namespace
