// Linked with every object of one layer library and only the libraries that layer
// declares: an undefined reference means the layer calls a layer above it.
int main() { return 0; }
