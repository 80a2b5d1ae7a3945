//! The recording macros. Field lists take every form that instrumented code
//! writes: `a = v`, `a = ?v` (debug), `a = %v` (display), dotted names
//! `a.b = v`, braced names `{K} = v` (K a `&str` constant expression),
//! shorthands `a`, `?a`, `%a.b`, keywords and raw identifiers as names
//! (`self`, `return`, `r#type`), and trailing commas.

/// Creates a span: `span!([target: T,] [parent: P,] LEVEL, NAME, FIELDS...)`.
/// The target defaults to `module_path!()`, the parent to the current span;
/// `parent: None` makes a root span. A span whose level is not enabled is
/// disabled, and its field values are not evaluated.
#[macro_export]
macro_rules! span {
    (target: $target:expr, parent: None, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__span!($target, $crate::__private::Parent::Explicit(::core::option::Option::None),
            $level, $name, [$($($fields)*)?])
    };
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__span!($target, $crate::__private::Parent::Explicit($crate::span::AsId::as_id(&$parent)),
            $level, $name, [$($($fields)*)?])
    };
    (parent: None, target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: $target, parent: None, $level, $name, $($($fields)*)?)
    };
    (parent: $parent:expr, target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: $target, parent: $parent, $level, $name, $($($fields)*)?)
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__span!($target, $crate::__private::Parent::Current, $level, $name, [$($($fields)*)?])
    };
    (parent: None, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: module_path!(), parent: None, $level, $name, $($($fields)*)?)
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: module_path!(), parent: $parent, $level, $name, $($($fields)*)?)
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: module_path!(), $level, $name, $($($fields)*)?)
    };
}

/// Records an event: `event!([target: T,] [parent: P,] LEVEL, FIELDS...)`,
/// below the current span unless a parent is given.
#[macro_export]
macro_rules! event {
    (target: $target:expr, parent: None, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__event!($target, $crate::__private::Parent::Explicit(::core::option::Option::None),
            $level, [$($($fields)*)?])
    };
    (target: $target:expr, parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__event!($target, $crate::__private::Parent::Explicit($crate::span::AsId::as_id(&$parent)),
            $level, [$($($fields)*)?])
    };
    (parent: None, target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: $target, parent: None, $level, $($($fields)*)?)
    };
    (parent: $parent:expr, target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: $target, parent: $parent, $level, $($($fields)*)?)
    };
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__event!($target, $crate::__private::Parent::Current, $level, [$($($fields)*)?])
    };
    (parent: None, $level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: module_path!(), parent: None, $level, $($($fields)*)?)
    };
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: module_path!(), parent: $parent, $level, $($($fields)*)?)
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: module_path!(), $level, $($($fields)*)?)
    };
}

/// Whether spans and events at the level are recorded.
#[macro_export]
macro_rules! level_enabled {
    ($level:expr) => {
        $crate::__private::enabled($level)
    };
}

/// `if_log_enabled!(LEVEL, { .. } else { .. })`: this runtime has no `log`
/// bridge, so it always yields the else block.
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, $then:block else $else:block) => {{
        let _: $crate::Level = $level;
        $else
    }};
}

#[doc(hidden)]
#[macro_export]
macro_rules! __span {
    ($target:expr, $parent:expr, $level:expr, $name:expr, [$($fields:tt)*]) => {{
        let level: $crate::Level = $level;
        if $crate::__private::enabled(level) {
            #[allow(unused_mut)]
            let mut fields = ::std::vec::Vec::new();
            $crate::__fields!(fields; $($fields)*);
            $crate::__private::new_span($target, $parent, level, $name, fields)
        } else {
            $crate::Span::none()
        }
    }};
}

#[doc(hidden)]
#[macro_export]
macro_rules! __event {
    ($target:expr, $parent:expr, $level:expr, [$($fields:tt)*]) => {{
        let level: $crate::Level = $level;
        if $crate::__private::enabled(level) {
            #[allow(unused_mut)]
            let mut fields = ::std::vec::Vec::new();
            $crate::__fields!(fields; $($fields)*);
            $crate::__private::emit_event($target, level, $parent, fields);
        }
    }};
}

/// Pushes `(name, value)` pairs for a field list onto the vector `$out`,
/// one field per step.
#[doc(hidden)]
#[macro_export]
macro_rules! __fields {
    ($out:ident;) => {};
    ($out:ident; , $($rest:tt)*) => {
        $crate::__fields!($out; $($rest)*)
    };
    ($out:ident; $($k:ident).+ = ? $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), $crate::field::debug(&$v));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; $($k:ident).+ = % $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), $crate::field::display(&$v));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; $($k:ident).+ = $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), &$v);
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; { $k:expr } = ? $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, ::std::string::String::from($k), $crate::field::debug(&$v));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; { $k:expr } = % $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, ::std::string::String::from($k), $crate::field::display(&$v));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; { $k:expr } = $v:expr $(, $($rest:tt)*)?) => {
        $crate::__field!($out, ::std::string::String::from($k), &$v);
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; ? $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), $crate::field::debug(&$($k).+));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; % $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), $crate::field::display(&$($k).+));
        $crate::__fields!($out; $($($rest)*)?)
    };
    ($out:ident; $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__field!($out, $crate::__private::field_name(&[$(stringify!($k)),+]), &$($k).+);
        $crate::__fields!($out; $($($rest)*)?)
    };
}

#[doc(hidden)]
#[macro_export]
macro_rules! __field {
    ($out:ident, $name:expr, $value:expr) => {
        $out.push(($name, $crate::field::RecordValue::to_value(&$value)))
    };
}
