//! Field values. A value is recorded as itself when it is a primitive
//! number, a `bool`, a string, a `NonZero*` number or a `Wrapping` of such a
//! value (also behind any number of references); anything else goes through
//! [`debug`] or [`display`].

use std::fmt;
use std::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128, NonZeroU16, NonZeroU32,
    NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};

/// A recorded field value.
#[derive(Clone, Debug, PartialEq)]
pub enum Value {
    Int(i128),
    Uint(u128),
    Float(f64),
    Bool(bool),
    Str(String),
    /// Recorded through [`debug`]: the `{:?}` text.
    Debug(String),
    /// Recorded through [`display`]: the `{}` text.
    Display(String),
    /// Declared with [`Empty`], to be filled by `Span::record`.
    Empty,
}

impl fmt::Display for Value {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Value::Int(v) => write!(f, "{v}"),
            Value::Uint(v) => write!(f, "{v}"),
            Value::Float(v) => write!(f, "{v:?}"),
            Value::Bool(v) => write!(f, "{v}"),
            Value::Str(v) => write!(f, "{v:?}"),
            Value::Debug(v) | Value::Display(v) => f.write_str(v),
            Value::Empty => f.write_str("<empty>"),
        }
    }
}

/// A type whose values can be recorded as span or event fields.
pub trait RecordValue {
    fn to_value(&self) -> Value;
}

macro_rules! record_as {
    ($variant:ident($wide:ty): $($t:ty),*) => {
        $(impl RecordValue for $t {
            fn to_value(&self) -> Value {
                Value::$variant(<$wide>::from(*self))
            }
        })*
    };
}

record_as!(Int(i128): i8, i16, i32, i64, i128);
record_as!(Uint(u128): u8, u16, u32, u64, u128);
record_as!(Float(f64): f32, f64);
record_as!(Bool(bool): bool);

impl RecordValue for isize {
    fn to_value(&self) -> Value {
        Value::Int(*self as i128)
    }
}

impl RecordValue for usize {
    fn to_value(&self) -> Value {
        Value::Uint(*self as u128)
    }
}

macro_rules! record_nonzero {
    ($($t:ty),*) => {
        $(impl RecordValue for $t {
            fn to_value(&self) -> Value {
                self.get().to_value()
            }
        })*
    };
}

record_nonzero!(
    NonZeroI8, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI128, NonZeroIsize, NonZeroU8, NonZeroU16, NonZeroU32,
    NonZeroU64, NonZeroU128, NonZeroUsize
);

impl RecordValue for str {
    fn to_value(&self) -> Value {
        Value::Str(self.to_owned())
    }
}

impl RecordValue for String {
    fn to_value(&self) -> Value {
        Value::Str(self.clone())
    }
}

impl<T: RecordValue> RecordValue for Wrapping<T> {
    fn to_value(&self) -> Value {
        self.0.to_value()
    }
}

impl<T: RecordValue + ?Sized> RecordValue for &T {
    fn to_value(&self) -> Value {
        (**self).to_value()
    }
}

impl<T: RecordValue + ?Sized> RecordValue for &mut T {
    fn to_value(&self) -> Value {
        (**self).to_value()
    }
}

/// A field declared without a value, to be filled later by `Span::record`.
#[derive(Clone, Copy, Debug)]
pub struct Empty;

impl RecordValue for Empty {
    fn to_value(&self) -> Value {
        Value::Empty
    }
}

/// A value recorded with its `Debug` text.
#[derive(Clone, Copy)]
pub struct DebugValue<T: fmt::Debug>(T);

/// A value recorded with its `Display` text.
#[derive(Clone, Copy)]
pub struct DisplayValue<T: fmt::Display>(T);

pub fn debug<T: fmt::Debug>(value: T) -> DebugValue<T> {
    DebugValue(value)
}

pub fn display<T: fmt::Display>(value: T) -> DisplayValue<T> {
    DisplayValue(value)
}

impl<T: fmt::Debug> RecordValue for DebugValue<T> {
    fn to_value(&self) -> Value {
        Value::Debug(format!("{:?}", self.0))
    }
}

impl<T: fmt::Display> RecordValue for DisplayValue<T> {
    fn to_value(&self) -> Value {
        Value::Display(self.0.to_string())
    }
}

impl<T: fmt::Debug> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

impl<T: fmt::Display> fmt::Debug for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}
