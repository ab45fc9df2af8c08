// What the .x object walker asks of a token reader, for both encodings.
#ifndef VOK_D3DX8_X_TOKENS_H
#define VOK_D3DX8_X_TOKENS_H

namespace vok::d3dx {

// The structural token at the reader's position; separators (`;` `,`) are
// passed over by Peek.
enum class Tok { End, Name, LBrace, RBrace, Guid, Template, Value };

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_TOKENS_H
