//! Token streams from the compiler into the bridge buffer.

use std::collections::HashMap;

use proc_macro::{token_stream, Delimiter, Group, Spacing, Span, TokenStream, TokenTree};

/// What was handed to the core: the span table, the buffers, and every group
/// with the bytes it occupies, so that groups which come back unchanged can
/// be returned as the compiler's own (see `rebuild`).
pub struct Inputs {
    pub spans: Vec<Span>,
    pub buffers: Vec<Vec<u8>>,
    pub groups: Vec<InputGroup>,
    /// The group whose whole span has this id.
    pub group_by_span: HashMap<u32, usize>,
}

pub struct InputGroup {
    pub group: Group,
    pub buffer: usize,
    /// The group's bytes, from its begin tag to its end tag inclusive.
    pub start: usize,
    pub end: usize,
}

impl Inputs {
    pub fn new() -> Inputs {
        Inputs { spans: vec![Span::call_site()], buffers: Vec::new(), groups: Vec::new(), group_by_span: HashMap::new() }
    }

    /// Flattens `stream` into a new buffer and returns its index.
    pub fn add(&mut self, stream: TokenStream) -> usize {
        let buffer = self.buffers.len();
        let mut out = b"QVT1".to_vec();
        // The streams being walked, innermost last, with the group each belongs to.
        let mut stack: Vec<(token_stream::IntoIter, Option<usize>)> = vec![(stream.into_iter(), None)];
        while let Some((iter, _)) = stack.last_mut() {
            let Some(tree) = iter.next() else {
                if let (_, Some(group)) = stack.pop().expect("a stream being walked") {
                    out.push(5);
                    self.groups[group].end = out.len();
                }
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    out.push(1);
                    put_u32(&mut out, self.span_id(ident.span()));
                    put_text(&mut out, &ident.to_string());
                }
                TokenTree::Punct(punct) => {
                    out.push(2);
                    put_u32(&mut out, self.span_id(punct.span()));
                    out.push(punct.as_char() as u8);
                    out.push(match punct.spacing() {
                        Spacing::Alone => 0,
                        Spacing::Joint => 1,
                    });
                }
                TokenTree::Literal(literal) => {
                    out.push(3);
                    put_u32(&mut out, self.span_id(literal.span()));
                    put_text(&mut out, &literal.to_string());
                }
                TokenTree::Group(group) => {
                    let start = out.len();
                    out.push(4);
                    out.push(match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
                    let whole = self.span_id(group.span());
                    put_u32(&mut out, whole);
                    put_u32(&mut out, self.span_id(group.span_open()));
                    put_u32(&mut out, self.span_id(group.span_close()));
                    let index = self.groups.len();
                    self.group_by_span.insert(whole, index);
                    let inner = group.stream().into_iter();
                    self.groups.push(InputGroup { group, buffer, start, end: start });
                    stack.push((inner, Some(index)));
                }
            }
        }
        self.buffers.push(out);
        buffer
    }

    /// Appends `span` to the table and returns its id.
    fn span_id(&mut self, span: Span) -> u32 {
        let id = u32::try_from(self.spans.len()).expect("more spans than the token buffer can number");
        self.spans.push(span);
        id
    }
}

fn put_u32(out: &mut Vec<u8>, v: u32) {
    out.extend_from_slice(&v.to_le_bytes());
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_u32(out, u32::try_from(text.len()).expect("token text longer than the token buffer allows"));
    out.extend_from_slice(text.as_bytes());
}
