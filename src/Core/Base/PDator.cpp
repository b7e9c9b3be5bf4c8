#include "Core/Base/PDator.h"

#include <cstdint>
#include <locale>
#include <sstream>

namespace {

// Reads the leading number the way a stream would, stopping at the first character that cannot
// continue it ("2=3" reads as 2). The classic locale keeps "0.5" a half under any user locale.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T parsed{};
    stream >> parsed;
    if (stream.fail())
        return false;
    value = parsed;
    return true;
}

// Integer sums wrap as on the two's complement hardware the format came from, instead of
// overflowing into undefined behaviour.
int Combine(int a, int b, int sign) {
    auto ua = static_cast<std::uint32_t>(a);
    auto ub = static_cast<std::uint32_t>(b);
    return static_cast<int>(sign > 0 ? ua + ub : ua - ub);
}

float Combine(float a, float b, int sign) {
    return sign > 0 ? a + b : a - b;
}

}  // namespace

template <class T>
bool CPDator<T>::SetFromString(const std::string& text) {
    return ParseNumber(text, *m_variable);
}

template <class T>
bool CPDator<T>::Add(const std::string& text) {
    T value{};
    if (!ParseNumber(text, value))
        return false;
    *m_variable = Combine(*m_variable, value, +1);
    return true;
}

template <class T>
bool CPDator<T>::Subtract(const std::string& text) {
    T value{};
    if (!ParseNumber(text, value))
        return false;
    *m_variable = Combine(*m_variable, value, -1);
    return true;
}

template <class T>
std::string CPDator<T>::ToString() const {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << *m_variable;
    return stream.str();
}

template class CPDator<int>;
template class CPDator<float>;
