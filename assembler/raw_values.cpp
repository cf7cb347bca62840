// tessel: dumps X2 BOB model files as commented text.
// Placeholder so that the assembler library has a source; replaced by the
// raw value search.
