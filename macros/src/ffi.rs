//! The one call into the C++ core.

use std::slice;

extern "C" {
    fn quorvel_core_expand(
        args: *const u8,
        args_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> i32;
    fn quorvel_core_free(data: *mut u8, len: usize);
}

/// The core's output buffer, or the message of its internal failure.
pub fn expand(args: &[u8], item: &[u8]) -> Result<Vec<u8>, String> {
    let mut out: *mut u8 = std::ptr::null_mut();
    let mut out_len: usize = 0;
    // SAFETY: both inputs are live slices; the core writes `out` and
    // `out_len` before it returns, and the block it hands over is released
    // with its own free function after being copied.
    let status = unsafe {
        quorvel_core_expand(args.as_ptr(), args.len(), item.as_ptr(), item.len(), &mut out, &mut out_len)
    };
    let bytes = if out.is_null() {
        Vec::new()
    } else {
        // SAFETY: the core returned a block of `out_len` bytes at `out`.
        let copy = unsafe { slice::from_raw_parts(out, out_len) }.to_vec();
        unsafe { quorvel_core_free(out, out_len) };
        copy
    };
    match status {
        0 => Ok(bytes),
        _ if bytes.is_empty() => Err("quorvel-macros: internal failure of the core (no message)".to_owned()),
        _ => Err(String::from_utf8_lossy(&bytes).into_owned()),
    }
}
