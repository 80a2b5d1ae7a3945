//! Just enough JSON to read the compiler's diagnostics.

#[derive(Clone, Debug, PartialEq)]
pub enum Json {
    Null,
    Bool(bool),
    Number(f64),
    String(String),
    Array(Vec<Json>),
    Object(Vec<(String, Json)>),
}

impl Json {
    pub fn get(&self, key: &str) -> Option<&Json> {
        match self {
            Json::Object(members) => members.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }

    pub fn as_str(&self) -> Option<&str> {
        match self {
            Json::String(s) => Some(s),
            _ => None,
        }
    }

    pub fn as_u64(&self) -> Option<u64> {
        match self {
            Json::Number(n) if *n >= 0.0 => Some(*n as u64),
            _ => None,
        }
    }

    pub fn as_bool(&self) -> Option<bool> {
        match self {
            Json::Bool(b) => Some(*b),
            _ => None,
        }
    }

    pub fn as_array(&self) -> &[Json] {
        match self {
            Json::Array(items) => items,
            _ => &[],
        }
    }
}

pub fn parse(text: &str) -> Result<Json, String> {
    let mut p = Parser { chars: text.char_indices().peekable(), text };
    let value = p.value()?;
    p.blank();
    match p.chars.peek() {
        None => Ok(value),
        Some(&(at, _)) => Err(format!("trailing text at byte {at}")),
    }
}

struct Parser<'a> {
    chars: std::iter::Peekable<std::str::CharIndices<'a>>,
    text: &'a str,
}

impl Parser<'_> {
    fn blank(&mut self) {
        while self.chars.next_if(|&(_, c)| c.is_ascii_whitespace()).is_some() {}
    }

    fn expect(&mut self, want: char) -> Result<(), String> {
        match self.chars.next() {
            Some((_, c)) if c == want => Ok(()),
            Some((at, c)) => Err(format!("expected `{want}` at byte {at}, found `{c}`")),
            None => Err(format!("expected `{want}` at the end")),
        }
    }

    fn word(&mut self, word: &str, value: Json) -> Result<Json, String> {
        for want in word.chars() {
            self.expect(want)?;
        }
        Ok(value)
    }

    fn value(&mut self) -> Result<Json, String> {
        self.blank();
        let Some(&(at, c)) = self.chars.peek() else { return Err("unexpected end".to_owned()) };
        match c {
            'n' => self.word("null", Json::Null),
            't' => self.word("true", Json::Bool(true)),
            'f' => self.word("false", Json::Bool(false)),
            '"' => self.string().map(Json::String),
            '[' => {
                self.chars.next();
                let mut items = Vec::new();
                self.blank();
                if self.chars.next_if(|&(_, c)| c == ']').is_some() {
                    return Ok(Json::Array(items));
                }
                loop {
                    items.push(self.value()?);
                    self.blank();
                    match self.chars.next() {
                        Some((_, ',')) => continue,
                        Some((_, ']')) => return Ok(Json::Array(items)),
                        _ => return Err(format!("unterminated array from byte {at}")),
                    }
                }
            }
            '{' => {
                self.chars.next();
                let mut members = Vec::new();
                self.blank();
                if self.chars.next_if(|&(_, c)| c == '}').is_some() {
                    return Ok(Json::Object(members));
                }
                loop {
                    self.blank();
                    let key = self.string()?;
                    self.blank();
                    self.expect(':')?;
                    members.push((key, self.value()?));
                    self.blank();
                    match self.chars.next() {
                        Some((_, ',')) => continue,
                        Some((_, '}')) => return Ok(Json::Object(members)),
                        _ => return Err(format!("unterminated object from byte {at}")),
                    }
                }
            }
            _ => {
                let mut end = at;
                while let Some((i, c)) = self.chars.next_if(|&(_, c)| c.is_ascii_digit() || "+-.eE".contains(c)) {
                    end = i + c.len_utf8();
                }
                self.text[at..end].parse().map(Json::Number).map_err(|_| format!("bad value at byte {at}"))
            }
        }
    }

    fn string(&mut self) -> Result<String, String> {
        self.expect('"')?;
        let mut out = String::new();
        loop {
            match self.chars.next().ok_or("unterminated string")?.1 {
                '"' => return Ok(out),
                '\\' => match self.chars.next().ok_or("unterminated escape")?.1 {
                    'n' => out.push('\n'),
                    't' => out.push('\t'),
                    'r' => out.push('\r'),
                    'b' => out.push('\u{8}'),
                    'f' => out.push('\u{c}'),
                    'u' => {
                        let high = self.hex4()?;
                        let code = if (0xd800..0xdc00).contains(&high) {
                            self.expect('\\')?;
                            self.expect('u')?;
                            0x10000 + ((high - 0xd800) << 10) + (self.hex4()? - 0xdc00)
                        } else {
                            high
                        };
                        out.push(char::from_u32(code).ok_or("bad \\u escape")?);
                    }
                    c => out.push(c),
                },
                c => out.push(c),
            }
        }
    }

    fn hex4(&mut self) -> Result<u32, String> {
        let mut v = 0;
        for _ in 0..4 {
            let c = self.chars.next().ok_or("short \\u escape")?.1;
            v = v * 16 + c.to_digit(16).ok_or("bad \\u escape")?;
        }
        Ok(v)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn parses_nested_values_and_escapes() {
        let v = parse(r#" {"a": [1, -2.5e1, true, null], "s": "q\"\u00e9\ud83d\ude00\n", "o": {}} "#).unwrap();
        assert_eq!(v.get("a").unwrap().as_array()[1], Json::Number(-25.0));
        assert_eq!(v.get("s").unwrap().as_str(), Some("q\"é😀\n"));
        assert_eq!(v.get("o"), Some(&Json::Object(vec![])));
        assert!(parse("[1,").is_err() && parse("{\"a\" 1}").is_err() && parse("1 2").is_err());
    }
}
