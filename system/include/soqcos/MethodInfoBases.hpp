// The bases of the library's method infos: the name, description and signature every one has,
// and the registration words of one made by a class info.
#pragma once

#include <memory>
#include <string>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>

namespace soqcos {

class CommonCI;

// Base of every method info of the library. The derived constructor fills the signature; the
// body of the method is the derived class's `invoke`. Method infos are allocated with
// qcos::COSMethodInfo's operator new and owned by the class they are added to.
class SOQCOS_EXPORT CommonMIBase : public qcos::COSMethodInfo {
public:
    CommonMIBase(const char* name, qcos::COSClass* definingClass);
    // Destroys the signature, then the name.
    ~CommonMIBase() override;

    const char* getName() const override { return name_.c_str(); }
    // "<name> method"; valid while the method info lives.
    const char* getDescription() const override { return description_.c_str(); }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    bool isExternallyCallable() const override { return true; }

    // The class being defined when the method info was made (not owned).
    qcos::COSClass* definingClass() const { return definingClass_; }

protected:
    // A copy has the name, the defining class and a signature of its own equal to the other's;
    // a move takes the other's signature over (the other is left without one).
    CommonMIBase(const CommonMIBase& other)
        : qcos::COSMethodInfo(), name_(other.name_), signature_(copyOf(other.signature_.get())),
          definingClass_(other.definingClass_), description_(other.description_) {}
    CommonMIBase(CommonMIBase&& other) noexcept
        : qcos::COSMethodInfo(), name_(std::move(other.name_)),
          signature_(std::move(other.signature_)), definingClass_(other.definingClass_),
          description_(std::move(other.description_)) {}
    CommonMIBase& operator=(const CommonMIBase& other) {
        if (this != &other) {
            std::unique_ptr<qcos::COSMethodSignature> signature = copyOf(other.signature_.get());
            name_ = other.name_;
            description_ = other.description_;
            definingClass_ = other.definingClass_;
            signature_ = std::move(signature);
        }
        return *this;
    }
    CommonMIBase& operator=(CommonMIBase&& other) noexcept {
        if (this != &other) {
            name_ = std::move(other.name_);
            description_ = std::move(other.description_);
            definingClass_ = other.definingClass_;
            signature_ = std::move(other.signature_);
        }
        return *this;
    }

    // Takes ownership of the signature (replacing an earlier one).
    void setSignature(std::unique_ptr<qcos::COSMethodSignature> signature) {
        signature_ = std::move(signature);
    }

private:
    static std::unique_ptr<qcos::COSMethodSignature>
    copyOf(const qcos::COSMethodSignature* signature) {
        if (signature == nullptr) {
            return nullptr;
        }
        std::unique_ptr<qcos::COSMethodSignature> copy(
            qcos::COSMethodSignature::createMethodSignature());
        *copy = *signature;
        return copy;
    }

    qcos::COSString name_;
    std::unique_ptr<qcos::COSMethodSignature> signature_;
    qcos::COSClass* definingClass_;
    std::string description_;
};

// A method info made by a class info inside its define hook: the defining class and the
// definition context come from that class info.
class SOQCOS_EXPORT CommonMI : public CommonMIBase {
public:
    CommonMI(const char* name, const CommonCI* owner);

    // The definition context the owning class info's define hook received (not owned).
    const qcos::COSClient* definitionContext() const { return definitionContext_; }

protected:
    CommonMI(const CommonMI&) = default;
    CommonMI(CommonMI&&) noexcept = default;
    CommonMI& operator=(const CommonMI&) = default;
    CommonMI& operator=(CommonMI&&) noexcept = default;

private:
    const qcos::COSClient* definitionContext_;
};

} // namespace soqcos
