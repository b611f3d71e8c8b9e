#pragma once
// One judgement of the content key prefix (right, wrong, cannot tell) from the
// pages deciphered under it, each page weighed by the evidence it carries.
//
// Under a wrong prefix every row's key is wrong, and a page deciphered under a
// wrong key is uniformly random bytes: a page of n bytes then looks like text
// (looksLikeText: at most 2 % control bytes) with a probability p(n) that is
// known exactly (a binomial tail, 29 control values of 256). Under the right
// prefix a page is text, except that a bank may hold odd pages (binary content,
// damage): a page of n bytes is taken to be odd with probability
// b(n) = 4/n, kept between 1/100 and 1/2 (short pages are odd more often).
//
// A page's weight is log10 of how much likelier it is under the right prefix
// than under a wrong one:
//   looks like text:       log10((1 - b(n)) / p(n) + b(n))   (at most 20)
//   does not:              log10(b(n))                       (-0.3 to -2)
//   empty:                 0
// Trailing NUL bytes are left out first (pages stored as C strings). The
// weights of all pages add up; the prefix is right at 6 or more (a likelihood
// ratio of a million to one), wrong at -2 or less (a hundred to one against),
// and otherwise cannot be told. Because each weight is a true likelihood ratio,
// pages deciphered under a wrong prefix reach 6 with a probability below one in
// a million, however many pages and of whatever lengths; a long page that does
// not look like text (more than 400 bytes) is enough on its own to say wrong.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel {

// What a page is, as a judgement of it reports it.
enum class PageLook {
    Empty,   // no bytes but trailing NULs
    Short,   // under ShortPageBytes: too short to judge
    Text,    // looks like text
    Binary,  // does not: binary content, damage, or a wrong key
};

// Pages shorter than this (trailing NULs left out) carry less than a factor
// of six either way.
constexpr size_t ShortPageBytes = 16;

struct PageEvidence {
    PageLook look = PageLook::Empty;
    size_t judgedBytes = 0;  // the page's bytes without trailing NULs
    bool text = true;        // they look like text
    double weight = 0;       // see above
};

PageEvidence pageEvidence(std::string_view page);

enum class KeyVerdict { Right, Wrong, CannotTell };

// The evidence of many pages, added up.
class KeyEvidence {
public:
    static constexpr double RightFrom = 6;
    static constexpr double WrongFrom = -2;

    void add(const PageEvidence& page);
    void add(std::string_view page) { add(pageEvidence(page)); }

    KeyVerdict verdict() const;
    double weight() const { return FWeight; }
    int64_t pages() const;
    int64_t pages(PageLook look) const { return FPages[int(look)]; }
    // Pages with bytes that do not look like text, short ones included.
    int64_t notText() const { return FNotText; }

private:
    double FWeight = 0;
    int64_t FPages[4] = {};
    int64_t FNotText = 0;
};

}  // namespace qel
