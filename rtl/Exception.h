#pragma once
// The run-time library's base exception: carries one message text.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override;
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};
