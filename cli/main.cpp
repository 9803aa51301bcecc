#include <cstdio>

int main() {
    std::puts("Kullanım: dorvek-cli KAYNAK.DB HEDEF");
    return 2;
}
