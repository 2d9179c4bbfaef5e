// The match that a set's "findMatch" answers is handed on in the form of the set type: a
// CharacterVector set gives char row vectors and a String set string scalars, whichever form
// the set answered in.
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "attributes/MemberConfiguration.hpp"
#include "attributes/TextConversion.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;

// A set class whose findMatch answers "Slow" as a string scalar or as a char row.
void defineAnsweringSet(const char* className, bool asString) {
    ClassDef(className)
        .inherits("handle")
        .method(Method("findMatch")
                    .in("set")
                    .in("value")
                    .in("name")
                    .out("match")
                    .body([asString](Call& c) {
                        c.setOut(0,
                                 asString ? qxCreateStringScalar(u"Slow") : qxCreateString("Slow"));
                    }))
        .define();
}

TEST(FindMatchConversion, MatchTakesTheFormOfTheSetType) {
    defineAnsweringSet("t.findmatch.StringAnswers", true);
    defineAnsweringSet("t.findmatch.CharAnswers", false);
    struct Row {
        const char* setClass;
        int setType;
        const char* expectClass;
    };
    const Row rows[] = {
        {"t.findmatch.StringAnswers", soqcos::kConstrainedSetCharacterVector, "char"},
        {"t.findmatch.StringAnswers", soqcos::kConstrainedSetString, "string"},
        {"t.findmatch.CharAnswers", soqcos::kConstrainedSetCharacterVector, "char"},
        {"t.findmatch.CharAnswers", soqcos::kConstrainedSetString, "string"},
    };
    const matrix::unique_array given(qxCreateString("slow"));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.setClass) + " " + std::to_string(row.setType));
        const matrix::unique_array set(host::construct(row.setClass));
        const matrix::unique_array match =
            soqcos::callFindMatch(set.get(), given.get(), "Mode", row.setType);
        ASSERT_TRUE(match);
        EXPECT_EQ(qxGetClassName(match.get()), row.expectClass);
        EXPECT_EQ(soqcos::toU16StringCopy(match, true), u"Slow");
    }
}

} // namespace
