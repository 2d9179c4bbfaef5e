// The method info of the mixins' table rows and the adding of a table to the class being defined.
#include "mixins/MixinMethods.hpp"

#include <soqcos/MethodInfoBases.hpp>

#include "mixins/MixinData.hpp"

namespace soqcos::mixin {

namespace {

// Every method of a mixin class: name, signature, access and attributes from its row; the body
// is the row's. The row lives in a static table, so the reference outlives the method info.
class RowMI final : public CommonMI {
public:
    RowMI(const MethodRow& row, const CommonCI& owner) : CommonMI(row.name, &owner), row_(row) {
        setSignature(row.signature());
    }

    int getMemberAccess() const override { return row_.access; }
    bool isAbstract() const override { return (row_.attributes & MethodRow::kAbstract) != 0; }
    bool isSealed() const override { return (row_.attributes & MethodRow::kSealed) != 0; }
    bool isVisible() const override { return (row_.attributes & MethodRow::kHidden) == 0; }

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        row_.body(nOutArgs, outArgs, nInArgs, inArgs);
    }

private:
    const MethodRow& row_;
};

} // namespace

void doNothing(int&, qcos::COSValue*, int, const qcos::COSValue*) {}

void defineMixinClass(qcos::COSClass* builder, const CommonCI& owner, qcos::COSNameID& classID,
                      const MethodRow* rows, std::size_t count) {
    classID = builder->getNameID();
    declareHandleSuperclass(builder);
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<qcos::COSMethodInfo> method = std::make_unique<RowMI>(rows[i], owner);
        builder->addMethodInfo(method.release()); // the class owns the method info from here
    }
}

} // namespace soqcos::mixin
