#pragma once
// TComponent: the small component base the cipher and hash classes derive from.
// - An optional owner destroys the components it owns when it is destroyed itself.
// - Name and Tag, as every component has.
// - Published properties, readable and writable by name as text, so that stored
//   settings (a form's text, see LoadComponentText) can be applied to a component.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Exception.h"

// A property that does not exist, or a value a property cannot take.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::vector<TComponent*>& Components() const { return FComponents; }

    std::string Name;
    intptr_t Tag = 0;

    // Published properties, in the order they were published (Name and Tag first).
    std::vector<std::string> PropertyNames() const;
    bool HasProperty(const std::string& name) const;
    // Read and write a property as text: integers in decimal, texts as they are,
    // enumerations by their identifier. Unknown names and unreadable values throw
    // EPropertyError.
    std::string GetPropertyText(const std::string& name) const;
    void SetPropertyText(const std::string& name, const std::string& value);

protected:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;
    // Derived constructors publish their properties; the functions are called only
    // after construction has finished, so virtual calls inside them reach the most
    // derived class.
    void Publish(const std::string& name, Getter get, Setter set);

    // Helpers for property writers.
    static int32_t ParseInt32(const std::string& name, const std::string& text);

private:
    struct Property {
        std::string Name;
        Getter Get;
        Setter Set;
    };
    const Property* Find(const std::string& name) const;

    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
    std::vector<Property> FProperties;
};

// Applies a component's stored properties from a small text form, one
// "Property = value" per line, as a form file carries them:
//     Name = 'QEL_blowfish1'
//     Id = 5
//     Algorithm = 'Blowfish'
//     CipherMode = cmCFB8bit
// Texts are quoted with single quotes (a doubled quote stands for one quote);
// blank lines and lines starting with "//" are skipped. A line that cannot be
// read, or an unknown property, throws EPropertyError naming the line.
void LoadComponentText(TComponent& component, const std::string& text);
