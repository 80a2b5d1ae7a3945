//! The `#[instrument]` attribute. This crate only carries tokens: it flattens
//! the attribute's arguments and the annotated item into buffers, hands both
//! to the C++ core (compiled in by the build script), and rebuilds the tokens
//! that the core returns. Spans stay on this side in a table; the buffers
//! carry their indices (see `core/src/bridge/codec.h` for the format).

extern crate proc_macro;

mod ffi;
mod flatten;
mod rebuild;

use proc_macro::TokenStream;

/// Instruments a function with a `quorvel` span.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut inputs = flatten::Inputs::new();
    let args = inputs.add(args);
    let item = inputs.add(item);
    match ffi::expand(&inputs.buffers[args], &inputs.buffers[item]) {
        Ok(output) => rebuild::rebuild(&output, &inputs).unwrap_or_else(|message| {
            panic!("quorvel-macros: malformed token buffer from the core: {message}")
        }),
        Err(message) => panic!("{message}"),
    }
}
