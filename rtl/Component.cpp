/*
 * Keeps a tree of owned components and a list of named properties, each with a getter and a setter
 * working on text. Constructors fill the list through Publish, and the lookups go through Find.
 * LoadComponentText splits a stored form into lines, and each line into name and value, and hands
 * them to SetPropertyText, whose setter converts the text. Bad input surfaces as EPropertyError.
 */
#include "Component.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

// Carriage returns count as blanks, so text with CRLF line ends loads as well.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// 'It''s' -> It's ; anything unquoted is returned as it stands.
std::string Unquote(const std::string& value, const std::string& line) {
    // The closing quote has to be the last character: 'a'b and a lone quote both end in the error
    // below.
    if (value.empty() || value.front() != '\'') return value;
    std::string out;
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] != '\'') {
            out += value[i];
        } else if (i + 1 < value.size() && value[i + 1] == '\'') {
            out += '\'';
            ++i;
        } else if (i + 1 == value.size()) {
            return out;
        } else {
            break;
        }
    }
    throw EPropertyError("Badly quoted text in line: " + line);
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    // The owner will delete this object, so an owned component must come from new.
    if (FOwner) FOwner->FComponents.push_back(this);
    Publish(
        "Name", [this] { return Name; }, [this](const std::string& v) { Name = v; });
    Publish(
        "Tag", [this] { return std::to_string(Tag); }, [this](const std::string& v) { Tag = ParseInt32("Tag", v); });
}

TComponent::~TComponent() {
    // Owned components go first, newest first; each one unlinks itself.
    while (!FComponents.empty()) delete FComponents.back();
    if (FOwner) {
        auto& siblings = FOwner->FComponents;
        // The owner's delete loop ends only because of this erase. It also lets a component be
        // deleted before its owner without being deleted twice.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::Publish(const std::string& name, Getter get, Setter set) {
    FProperties.push_back({name, std::move(get), std::move(set)});
}

const TComponent::Property* TComponent::Find(const std::string& name) const {
    for (const auto& p : FProperties)
        if (p.Name == name) return &p;
    return nullptr;
}

std::vector<std::string> TComponent::PropertyNames() const {
    std::vector<std::string> names;
    for (const auto& p : FProperties) names.push_back(p.Name);
    return names;
}

bool TComponent::HasProperty(const std::string& name) const {
    return Find(name) != nullptr;
}

std::string TComponent::GetPropertyText(const std::string& name) const {
    const Property* p = Find(name);
    if (!p) throw EPropertyError("Unknown property: " + name);
    return p->Get();
}

void TComponent::SetPropertyText(const std::string& name, const std::string& value) {
    const Property* p = Find(name);
    if (!p) throw EPropertyError("Unknown property: " + name);
    p->Set(value);
}

int32_t TComponent::ParseInt32(const std::string& name, const std::string& text) {
    // strtoll sets errno only on overflow and never resets it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtoll reads it as 0 without complaint. "12x" stops at
    // the x, and 2147483648 fits a long long but not the property.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw EPropertyError("Property " + name + " needs an integer, not: " + text);
    return static_cast<int32_t>(v);
}

void LoadComponentText(TComponent& component, const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = Trim(raw);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        // The first sign splits the line, so a value may itself contain "=".
        const auto eq = line.find('=');
        if (eq == std::string::npos) throw EPropertyError("Expected 'Property = value' in line: " + line);
        const std::string name = Trim(line.substr(0, eq));
        const std::string value = Unquote(Trim(line.substr(eq + 1)), line);
        // Asked here so that the error can name the line. Lines before a bad one have already been
        // applied and stay so.
        if (!component.HasProperty(name)) throw EPropertyError("Unknown property in line: " + line);
        component.SetPropertyText(name, value);
    }
}
