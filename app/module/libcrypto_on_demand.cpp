// OpenSSL's libcrypto for the Linux module, loaded the first time one of its functions is called:
// the idle home screen seals, hashes and signs nothing, so the start maps none of libcrypto (about
// 1.5 MiB of the process's memory). Each function the module calls is defined here with OpenSSL's
// own declaration and forwards to the library's; the module then needs no libcrypto at load time
// (the linker drops it). The tests and tools link libcrypto itself.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

[[noreturn]] void cannotLoad(const char* what) {
    // Without libcrypto no secret can be sealed or opened: going on could lose the wallet.
    std::fprintf(stderr, "vrnt_wallet: OpenSSL's libcrypto.so.3 cannot be used (%s)\n", what);
    std::abort();
}

void* library() {
    static void* const handle = [] {
        void* loaded = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!loaded)
            cannotLoad(::dlerror());
        return loaded;
    }();
    return handle;
}

template <typename Function> Function real(const char* name) {
    void* symbol = ::dlsym(library(), name);
    if (!symbol)
        cannotLoad(name);
    Function function;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

} // namespace

#define VRNT_FORWARD(name, ...)                                                                              \
    static const auto function = real<decltype(&name)>(#name);                                               \
    return function(__VA_ARGS__)

void OPENSSL_cleanse(void* ptr, size_t len) {
    VRNT_FORWARD(OPENSSL_cleanse, ptr, len);
}

int RAND_bytes(unsigned char* buf, int num) {
    VRNT_FORWARD(RAND_bytes, buf, num);
}

const EVP_MD* EVP_sha256() {
    VRNT_FORWARD(EVP_sha256);
}

const EVP_MD* EVP_sha512() {
    VRNT_FORWARD(EVP_sha512);
}

unsigned char* SHA256(const unsigned char* d, size_t n, unsigned char* md) {
    VRNT_FORWARD(SHA256, d, n, md);
}

unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data,
                    size_t data_len, unsigned char* md, unsigned int* md_len) {
    VRNT_FORWARD(HMAC, evp_md, key, key_len, data, data_len, md, md_len);
}

int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                      const EVP_MD* digest, int keylen, unsigned char* out) {
    VRNT_FORWARD(PKCS5_PBKDF2_HMAC, pass, passlen, salt, saltlen, iter, digest, keylen, out);
}

const EVP_CIPHER* EVP_aes_256_gcm() {
    VRNT_FORWARD(EVP_aes_256_gcm);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new() {
    VRNT_FORWARD(EVP_CIPHER_CTX_new);
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
    VRNT_FORWARD(EVP_CIPHER_CTX_free, ctx);
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
    VRNT_FORWARD(EVP_CIPHER_CTX_ctrl, ctx, type, arg, ptr);
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
    VRNT_FORWARD(EVP_EncryptInit_ex, ctx, cipher, impl, key, iv);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    VRNT_FORWARD(EVP_EncryptUpdate, ctx, out, outl, in, inl);
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
    VRNT_FORWARD(EVP_EncryptFinal_ex, ctx, out, outl);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
    VRNT_FORWARD(EVP_DecryptInit_ex, ctx, cipher, impl, key, iv);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    VRNT_FORWARD(EVP_DecryptUpdate, ctx, out, outl, in, inl);
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
    VRNT_FORWARD(EVP_DecryptFinal_ex, ctx, outm, outl);
}
