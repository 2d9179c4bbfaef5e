// The framework's display classes (property groups, the custom-display mixin), the allowed values
// of constrained sets, methods declared without a body and constant properties.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <host/Output.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using testing_support::raisedID;
using testing_support::raisedMessage;
using testing_support::str;

// Defines small classes through the host's authoring calls and checks what the framework's display
// and set classes do with them. Property groups are built from name lists, string arrays or
// structs and printed through methods of the display mixin, with the class's own context as the
// caller. Further tests read the allowed values of constrained sets, call a method that has no
// body and try to set a constant property. host::initialize() comes before the class definitions,
// once for the fixture's suite and once in the constant test.
constexpr const char* kGroupClass = "quarn.mixin.util.PropertyGroup";
constexpr const char* kShownClass = "displayclasses.Shown";

// Builds a 1-by-n cell of texts and returns it as a raw pointer that the caller owns. Until the
// cell is complete the smart pointer holds it, so an exception on the way frees it.
qxArray* textCell(const std::vector<const char*>& texts) {
    matrix::unique_array cell(qxCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The cell takes over the new string, so it isn't freed here.
        qxSetCell(cell.get(), i, qxCreateString(texts[i]));
    }
    return cell.release();
}

matrix::unique_array makeGroup(const qxArray* list, const char* title) {
    matrix::unique_array titleText(qxCreateString(title));
    // The argument array holds non-const pointers, hence the cast. The list is only lent to the
    // constructor and stays with the caller.
    qxArray* in[] = {const_cast<qxArray*>(list), titleText.get()};
    return matrix::unique_array(host::construct(kGroupClass, 2, in));
}

double numProperties(const qxArray* group) {
    // The reader has to release the returned array, so it is wrapped even for a single number.
    matrix::unique_array n(qxGetPropertyShared(group, 0, "NumProperties"));
    return qxGetScalar(n.get());
}

// Returns the context that stands for the class's own code. Passed as the caller, it opens
// protected methods; a call without it counts as access from outside. The class must already be
// defined.
const qcos::COSClient* ownClient(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

class DisplayClasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // The two property names differ in length so that the printing test has something to
        // align. The method named delete gives the header test a way to delete the object.
        ClassDef(kShownClass)
            .inherits("quarn.mixin.CustomDisplay")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("LongName").defaultValue(qxCreateLogicalScalar(true)))
            .method(Method("delete").in("obj").body([](Call&) {}))
            .define();
    }
};

TEST_F(DisplayClasses, PropertyGroupCountsItsProperties) {
    matrix::unique_array names(textCell({"A", "B"}));
    matrix::unique_array fromCell = makeGroup(names.get(), "Main");
    EXPECT_EQ(numProperties(fromCell.get()), 2);
    matrix::unique_array title(qxGetPropertyShared(fromCell.get(), 0, "Title"));
    EXPECT_EQ(qxArrayToUTF8(title.get()), "Main");

    // The strings get no text, as only the number of elements matters for the count.
    matrix::unique_array strings(qxCreateStringArray(1, 3));
    matrix::unique_array fromStrings = makeGroup(strings.get(), "");
    EXPECT_EQ(numProperties(fromStrings.get()), 3) << "a string array lists its elements";

    matrix::unique_array values(qxCreateStructMatrix(1, 1, {"A"}));
    matrix::unique_array fromStruct = makeGroup(values.get(), "");
    EXPECT_EQ(numProperties(fromStruct.get()), 1) << "a struct lists its fields";

    // Built without arguments, a group has nothing to list and counts 0.
    matrix::unique_array empty(host::construct(kGroupClass));
    EXPECT_EQ(numProperties(empty.get()), 0);
}

TEST_F(DisplayClasses, MixinHeaderNamesTheClassOrTheDeletedHandle) {
    matrix::unique_array object(host::construct(kShownClass));
    qxArray* in[] = {object.get()};
    qxArray* out[] = {nullptr};
    host::callMethod("getHeader", 1, out, 1, in, ownClient(kShownClass));
    matrix::unique_array header(out[0]);
    EXPECT_EQ(qxArrayToUTF8(header.get()), "  displayclasses.Shown with properties:\n");

    // Deletes the object while the array still refers to it, which is the state that the second
    // header describes.
    host::callMethod("delete", 0, nullptr, 1, in);
    // The call entry refuses a deleted handle; the display reaches the method directly.
    EXPECT_EQ(
        raisedID([&] { host::callMethod("getHeader", 1, out, 1, in, ownClient(kShownClass)); }),
        "quarnhost:cos:deletedObject");
    qcos::COSValue value[] = {qcos::COSValue()};
    const qcos::COSValue args[] = {qcos::COSValue(object.get())};
    int nOut = 1;
    ASSERT_TRUE(omCallMethod(qcos::COSNameID(kShownClass), "getHeader", ownClient(kShownClass),
                             nOut, value, 1, args, false));
    // header frees the first text and takes over the array that the value holds.
    header.reset(value[0].array());
    EXPECT_EQ(qxArrayToUTF8(header.get()), "  handle to deleted displayclasses.Shown\n");
}

TEST_F(DisplayClasses, MixinHeaderIsProtected) {
    matrix::unique_array object(host::construct(kShownClass));
    qxArray* in[] = {object.get()};
    qxArray* out[] = {nullptr};
    // The same call as in the header test but with no caller context, so access is refused.
    EXPECT_EQ(raisedID([&] { host::callMethod("getHeader", 1, out, 1, in); }),
              "quarnhost:cos:methodAccessDenied");
}

TEST_F(DisplayClasses, DisplayPropertyGroupsPrintsTitlesAndAlignedNames) {
    matrix::unique_array object(host::construct(kShownClass));
    // The three groups cover names whose values come from the object, an empty list, and a struct
    // that brings its own value.
    matrix::unique_array names(textCell({"Gain", "LongName"}));
    matrix::unique_array none(qxCreateCellMatrix(0, 0));
    matrix::unique_array first = makeGroup(names.get(), "Settings");
    matrix::unique_array second = makeGroup(none.get(), "Nothing");
    matrix::unique_array values(qxCreateStructMatrix(1, 1, {"X"}));
    qxSetField(values.get(), 0, "X", qxCreateString("given"));
    matrix::unique_array third = makeGroup(values.get(), "");
    matrix::unique_array groups(qxCreateObjectArray(
        kGroupClass, {qxGetObjectElement(first.get(), 0), qxGetObjectElement(second.get(), 0),
                      qxGetObjectElement(third.get(), 0)}));
    qxArray* in[] = {object.get(), groups.get()};
    // The recorder must exist before the call, since it gathers what is written while it is there.
    services::io::OutputRecorder recorder;
    host::callMethod("displayPropertyGroups", 0, nullptr, 2, in, ownClient(kShownClass));
    // Names are right-aligned to the longest of their own group. LongName has 8 characters behind
    // an indent of 4, so Gain gets 4 + 4 = 8 spaces, while X, alone in its group, gets 4. Each
    // printed group ends with an empty line.
    EXPECT_EQ(recorder.utf8(), "   Settings\n"
                               "        Gain: 2\n"
                               "    LongName: true\n"
                               "\n"
                               "    X: 'given'\n"
                               "\n")
        << "a group without properties prints nothing; a struct list gives its own values";
}

TEST_F(DisplayClasses, ConstrainedSetGivesItsAllowedValues) {
    matrix::unique_array values(textCell({"Fast", "Slow"}));
    qxArray* args[] = {values.get()};
    matrix::unique_array set(host::construct("quarn.system.internal.ConstrainedSet", 1, args));
    qxArray* in[] = {set.get()};
    qxArray* out[] = {nullptr};
    host::callMethod("getAllowedValues", 1, out, 1, in);
    matrix::unique_array allowed(out[0]);
    ASSERT_TRUE(qxIsCell(allowed.get()));
    ASSERT_EQ(qxGetNumberOfElements(allowed.get()), 2u);
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 0)), "Fast");
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 1)), "Slow");

    matrix::unique_array dynamic(
        host::construct("quarn.system.internal.DynamicStringSet", 1, args));
    in[0] = dynamic.get();
    host::callMethod("getAllowedValues", 1, out, 1, in);
    // out[0] still held the first answer's address when the call began. The call overwrites the
    // slot without freeing it, so the first array is freed just once, by this reset().
    allowed.reset(out[0]);
    EXPECT_EQ(qxGetNumberOfElements(allowed.get()), 2u) << "the dynamic set inherits the method";
}

// The least that a declared method supplies: a name and a signature. Whether it is abstract or
// sealed, and what invoke() does, is left to the base class.
class DeclaredOnly final : public qcos::AbstractMethodInfo {
public:
    DeclaredOnly() : signature_(qcos::COSMethodSignature::createMethodSignature()) {}
    const char* getName() const override { return "declaredOnly"; }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }

private:
    // Owned here, since getSignature() hands out only a borrowed pointer.
    std::unique_ptr<qcos::COSMethodSignature> signature_;
};

TEST(AbstractMethodInfo, IsAbstractAndRefusesToBeCalled) {
    const DeclaredOnly method;
    EXPECT_TRUE(method.isAbstract());
    EXPECT_FALSE(method.isSealed());
    // Goes in as the number of outputs wanted and comes back as the number given. Starting at 1
    // shows that the 0 checked below was written by the call.
    int nOut = 1;
    qcos::COSValue out[1];
    const resource_core::BaseMsgID raised =
        raisedMessage([&] { method.invoke(qcos::COSGetPublicClient(), nOut, out, 0, nullptr); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:abstractMethodCalled");
    EXPECT_EQ(raised.arguments, (std::vector<resource_core::MessageArgument>{str("declaredOnly")}));
    EXPECT_EQ(nOut, 0) << "nothing is given";
}

TEST(ConstantProperty, ReportsSetAccessNone) {
    // This test stands outside the fixture and initializes the host itself, so the call has to
    // bear being repeated after the fixture's suite.
    host::initialize();
    ClassDef("displayclasses.WithConstant")
        .inherits("handle")
        .property(Prop("Fixed").constant().defaultValue(qxCreateDoubleScalar(7)))
        .property(Prop("Free").defaultValue(qxCreateDoubleScalar(1)))
        .define();
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("displayclasses.WithConstant");
    EXPECT_EQ(qcos::cosiToProp(cls->findPropertyMember("Fixed"))->getMemberSetAccess(),
              qcos::kAccessNone);
    EXPECT_EQ(qcos::cosiToProp(cls->findPropertyMember("Free"))->getMemberSetAccess(),
              qcos::kAccessPublic);
    matrix::unique_array object(host::construct("displayclasses.WithConstant"));
    matrix::unique_array value(qxCreateDoubleScalar(8));
    // The class's own context is used so that the refusal can't be put down to a caller from
    // outside.
    const qcos::COSClient* own = ownClient("displayclasses.WithConstant");
    EXPECT_EQ(raisedID([&] {
                  qxGetObjectElement(object.get(), 0)->setPropertyArray("Fixed", value.get(), own);
              }),
              "quarnhost:cos:propertySetAccessDenied")
        << "not even the class itself sets it";
    // Read back after the refused write: 7 and not 8 shows that the error came before any change.
    matrix::unique_array fixed(qxGetPropertyShared(object.get(), 0, "Fixed"));
    EXPECT_EQ(qxGetScalar(fixed.get()), 7);
}

} // namespace
