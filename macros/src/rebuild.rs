//! The core's output buffer back into a compiler token stream.
//!
//! A group that comes back exactly as it went in (same delimiter, same span
//! ids, same tokens) is returned as the compiler's own group rather than a
//! new one: that keeps its opening and closing spans, and keeps the
//! invisible groups inside it as the compiler made them. (The compiler reads
//! an invisible group that a macro made anew as transparent, so `$e` from
//! `macro_rules!` would lose its precedence.) Every other group is made anew
//! and gets the span of its whole-span id.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::flatten::Inputs;

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn take(&mut self, n: usize, what: &str) -> Result<&'a [u8], String> {
        if self.bytes.len() - self.pos < n {
            return Err(format!("truncated {what} at byte {}", self.pos));
        }
        let slice = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        Ok(slice)
    }

    fn u8(&mut self, what: &str) -> Result<u8, String> {
        Ok(self.take(1, what)?[0])
    }

    fn u32(&mut self, what: &str) -> Result<u32, String> {
        let b = self.take(4, what)?;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    fn text(&mut self, what: &str) -> Result<&'a str, String> {
        let at = self.pos;
        let len = self.u32(what)? as usize;
        let bytes = self.take(len, what)?;
        std::str::from_utf8(bytes).map_err(|_| format!("{what} at byte {at} is not valid UTF-8"))
    }
}

/// An input group that the group being read may still be equal to, and how
/// far into that group's bytes the comparison has come.
struct Match {
    group: usize,
    cursor: usize,
}

/// A group being rebuilt.
struct OpenGroup {
    delimiter: Delimiter,
    span: u32,
    trees: Vec<TokenTree>,
    same_as: Option<Match>,
}

/// The tokens of `buffer`, span ids resolved through the input's span table
/// (an id out of range is the call site). Groups are rebuilt with an
/// explicit stack, so nesting depth costs heap only.
pub fn rebuild(buffer: &[u8], inputs: &Inputs) -> Result<TokenStream, String> {
    let span_of = |id: u32| inputs.spans.get(id as usize).copied().unwrap_or_else(Span::call_site);
    let input_bytes = |m: &Match| {
        let group = &inputs.groups[m.group];
        &inputs.buffers[group.buffer][m.cursor..group.end]
    };
    let mut r = Reader { bytes: buffer, pos: 0 };
    if r.take(4, "magic")? != b"QVT1" {
        return Err("missing magic \"QVT1\"".to_owned());
    }
    let mut top: Vec<TokenTree> = Vec::new();
    let mut open: Vec<OpenGroup> = Vec::new();
    while r.pos < buffer.len() {
        let at = r.pos;
        let tree: TokenTree = match r.u8("tag")? {
            1 => {
                let span = span_of(r.u32("identifier span")?);
                let text = r.text("identifier")?;
                match text.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(text, span),
                }
                .into()
            }
            2 => {
                let span = span_of(r.u32("punctuation span")?);
                let ch = r.u8("punctuation character")? as char;
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(ch) {
                    return Err(format!("invalid punctuation character {ch:?} at byte {at}"));
                }
                let spacing = match r.u8("punctuation spacing")? {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => return Err(format!("invalid spacing {other} at byte {at}")),
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                punct.into()
            }
            3 => {
                let span = span_of(r.u32("literal span")?);
                let text = r.text("literal")?;
                let mut literal: Literal =
                    text.parse().map_err(|_| format!("invalid literal `{text}` at byte {at}"))?;
                literal.set_span(span);
                literal.into()
            }
            4 => {
                let delimiter = match r.u8("group delimiter")? {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => return Err(format!("invalid delimiter {other} at byte {at}")),
                };
                let span = r.u32("group span")?;
                r.u32("group open span")?;
                r.u32("group close span")?;
                let header = &buffer[at..r.pos];
                let same_as = inputs.group_by_span.get(&span).and_then(|&group| {
                    let start = inputs.groups[group].start;
                    let m = Match { group, cursor: start };
                    input_bytes(&m).starts_with(header).then_some(Match { group, cursor: start + header.len() })
                });
                open.push(OpenGroup { delimiter, span, trees: Vec::new(), same_as });
                continue;
            }
            5 => {
                let done = open.pop().ok_or_else(|| format!("group end without a group at byte {at}"))?;
                let unchanged = done.same_as.filter(|m| input_bytes(m) == [5]).map(|m| m.group);
                if let Some(parent) = open.last_mut() {
                    // The parent is still equal to its input group only if
                    // this group is unchanged and stands where it stood there.
                    parent.same_as = parent.same_as.take().and_then(|mut m| {
                        let child = &inputs.groups[unchanged?];
                        (child.start == m.cursor && child.buffer == inputs.groups[m.group].buffer).then(|| {
                            m.cursor = child.end;
                            m
                        })
                    });
                }
                match unchanged {
                    Some(group) => inputs.groups[group].group.clone().into(),
                    None => {
                        let mut group = Group::new(done.delimiter, done.trees.into_iter().collect());
                        group.set_span(span_of(done.span));
                        group.into()
                    }
                }
            }
            other => return Err(format!("unknown tag {other} at byte {at}")),
        };
        match open.last_mut() {
            Some(group) => {
                if !matches!(tree, TokenTree::Group(_)) {
                    let bytes = &buffer[at..r.pos];
                    group.same_as = group.same_as.take().and_then(|mut m| {
                        input_bytes(&m).starts_with(bytes).then(|| {
                            m.cursor += bytes.len();
                            m
                        })
                    });
                }
                group.trees.push(tree);
            }
            None => top.push(tree),
        }
    }
    if !open.is_empty() {
        return Err("group without end".to_owned());
    }
    Ok(top.into_iter().collect())
}
