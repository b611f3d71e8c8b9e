// A program that uses the components the way an outside caller would: only the
// installed public headers and the qel::crypto target. Deciphers a page and checks
// a digest.

#include <QELblowfish.h>
#include <QELmd5.h>

// The library's own headers stay out of the installed package.
#if __has_include(<QELblowfish_tables.h>) || __has_include(<QELconst.h>)
#error "a private header of the component library is visible to callers"
#endif

#include <cstdio>
#include <cstring>
#include <string>

int main() {
    const std::string page = "<p>hello</p>";
    const uint8_t key[32] = "0123456789abcdef0123456789abcde";

    TQEL_blowfish bf(nullptr);
    std::string stored(page.size(), '\0'), back(page.size(), '\0');
    bf.Init(key, 256, nullptr);
    bf.Encrypt(page.data(), stored.data(), static_cast<uint32_t>(page.size()));
    bf.Init(key, 256, nullptr);
    bf.Decrypt(stored.data(), back.data(), static_cast<uint32_t>(stored.size()));
    bf.Wipe();

    TQEL_md5 h(nullptr);
    uint8_t digest[16];
    h.Init();
    h.UpdateText("abc");
    h.Final(digest);
    const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

    const bool ok = back == page && stored != page && std::memcmp(digest, abc, 16) == 0 &&
                    TQEL_blowfish::Class::SelfTest() && TQEL_md5::Class::SelfTest();
    std::puts(ok ? "components ok" : "components FAILED");
    return ok ? 0 : 1;
}
