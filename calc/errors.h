// Error classes raised by the calculation. Every error carries a message text
// that the application shows unchanged (apart from its full-stop rule); the
// class only decides how an error may be caught.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace korvan {

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The class name as a user-facing tag, e.g. "EZeroDivide" (used by rectcalc).
    virtual const char* ClassName() const noexcept { return "Exception"; }

  private:
    std::string message_;
};

// A text that is not a number.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

class EExternal : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EExternal"; }
};

// Base of the three floating-point faults.
class EMathError : public EExternal {
  public:
    using EExternal::EExternal;
    const char* ClassName() const noexcept override { return "EMathError"; }
};

class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
    const char* ClassName() const noexcept override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
  public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
    const char* ClassName() const noexcept override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError("Floating point overflow") {}
    const char* ClassName() const noexcept override { return "EOverflow"; }
};

}  // namespace korvan
