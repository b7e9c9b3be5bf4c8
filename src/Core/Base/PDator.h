#pragma once
#include <string>

#include "Core/Base/PObject.h"

// A setting object: binds one process-wide variable to the text of config.cfg. The bound
// variable is owned by nobody here; it lives for the whole process.
class CPDatorBase : public CPObject {
public:
    // Parses a leading number from text and stores it. False, with the variable unchanged, when
    // text does not begin with a number of the variant's type or the number is out of range.
    virtual bool SetFromString(const std::string& text) = 0;
    // Parse text and add it to, or subtract it from, the variable; false as SetFromString.
    virtual bool Add(const std::string& text) = 0;
    virtual bool Subtract(const std::string& text) = 0;
    // True when ToString gives exactly text; Differs is the negation.
    virtual bool Equals(const std::string& text) const = 0;
    virtual bool Differs(const std::string& text) const = 0;
    // A list setting takes ';'-separated items; no setting of the game is one.
    virtual bool IsList() const = 0;
    virtual std::string ToString() const = 0;
};

// The setting object of a 32-bit int or float variable. Numbers are read and written as a text
// stream in the classic "C" locale does, whatever locale the process runs in: integers with an
// optional sign, floats with six significant digits (0.5, 0.2, 0, 1e-07).
template <class T>
class CPDator final : public CPDatorBase {
public:
    explicit CPDator(T* variable) : m_variable(variable) {}

    bool SetFromString(const std::string& text) override;
    bool Add(const std::string& text) override;
    bool Subtract(const std::string& text) override;
    bool Equals(const std::string& text) const override { return ToString() == text; }
    bool Differs(const std::string& text) const override { return !Equals(text); }
    bool IsList() const override { return false; }
    std::string ToString() const override;

    int GetSize() const override { return static_cast<int>(sizeof(*this)); }
    std::string GetClassName() const override { return "CPDator"; }

private:
    T* m_variable;
};

extern template class CPDator<int>;
extern template class CPDator<float>;
